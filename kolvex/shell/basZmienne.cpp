#include "basZmienne.h"
