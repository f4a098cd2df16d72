#include "Two.h"
#include "Three_p.h"
