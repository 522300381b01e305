#pragma once
// The program holds the database's and the signed-in user's passwords in
// memory; a core file would write them to disk. DisableCoreDumps() turns core
// files off for this process (soft and hard limit 0, so nothing it runs can
// turn them on again) and marks it not dumpable, which also keeps other
// processes of the same user from reading its memory. False when either
// could not be done.

bool DisableCoreDumps();
