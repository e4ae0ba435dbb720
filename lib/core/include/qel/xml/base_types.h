// The library's string, exception and shared-pointer types as the XML, JSON
// and HTML code uses them.
#pragma once
