#pragma once
#include "One.h"
