#pragma once

// One header serves both names: see aeffect.h for what it changes over FST.
#include "aeffect.h"
