// SPDX-License-Identifier: MIT
// Resource numbers shared by quorvel.rc and the program.
#pragma once

#define IDS_WINDOW_TITLE 103
#define IDS_WINDOW_CLASS 109
#define IDI_PATTERN 129
#define IDB_EMBLEM_SMALL 129
#define IDB_EMBLEM_LARGE 131
#define IDB_HELP_FONT 133
