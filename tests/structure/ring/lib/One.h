#pragma once
#include "Two.h"
