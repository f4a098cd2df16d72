#pragma once
#include "Five.h"
