#include "common.h"
#include <common.h>
float4 main;
