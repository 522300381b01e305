#pragma once
// A write past the process's file-size limit (RLIMIT_FSIZE, as a quota or a
// service manager may set it) ends the process with SIGXFSZ unless that
// signal is ignored. Ignored, the write fails with EFBIG instead, and every
// writer of the program handles it as it handles a full disk: the file is
// refused and the user told, the program and its earlier files stay.
// Called once at start-up, before any file is written.

bool IgnoreFileSizeSignal();
