/*
 * Holds the single shared instance of the program-wide formats.
 */
#include "FormatSettings.h"

TFormatSettings FormatSettings;
