// The update check: 0 a patch was downloaded, 1 up to date, 2 failure.
#pragma once

int RunUpdateCheck();
