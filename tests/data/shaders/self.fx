#include "input.fx"
