#include "nothing.h"
#include "common.h"
