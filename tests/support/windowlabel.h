// The cases that start the game, open a window or read its pixels carry
// CTest's label `window`, which scripts/busy-check runs beside busy loops.
// CTest tells each case whether its program has it (PARALLAX_WINDOW_LABEL,
// tests/CMakeLists.txt); a case run by hand is not asked.
#ifndef WINDOWLABEL_H
#define WINDOWLABEL_H

// Fails the running case when CTest started it without the label; `what`
// says what the case is about to do.
void expect_window_label(const char* what);

#endif
