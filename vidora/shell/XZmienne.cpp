#include "XZmienne.h"
