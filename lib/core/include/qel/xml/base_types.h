// The library's string, exception and shared-pointer types as the XML, JSON
// and HTML code uses them.
#pragma once

#include "qel/core/exceptions.h"
#include "qel/core/shared_ptr.h"
#include "qel/core/strings.h"
