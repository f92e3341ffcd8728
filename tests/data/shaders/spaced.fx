#include

   "common.h"  // later line
#include <../src/common.h>
