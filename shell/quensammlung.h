#pragma once

// The general utility module: desktop shell, help page, paths and version texts.
#include "shell/help.h"
#include "shell/maker_addresses.h"
#include "shell/paths.h"
#include "shell/shell_open.h"
#include "shell/version.h"
#include "shell/web_pages.h"
