#pragma once
#include "Four.h"
#include "One.h"
