// SPDX-License-Identifier: MIT
// The one place that chooses the Win32 API: the system's on Windows, our own
// subset (platform/include/win32.h) on Linux. Everything in app/ and pattern/ includes
// this header and nothing platform-specific besides.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// MONITOR_DPI_TYPE, for GetDpiForMonitor (looked up at run time).
#include <shellscalingapi.h>
#else
#include "win32.h"
#endif
