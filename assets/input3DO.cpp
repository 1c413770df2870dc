// Placeholder until this subsystem is built.
#include "input3DO.h"
#include "variablen.h"

int lese_3do(MODEL* model, const char* datei) { (void)model; (void)datei; return 0; }
void count_object(int offset, FILE* in) { (void)offset; (void)in; }
void read_object(int offset, FILE* in, short o) { (void)offset; (void)in; (void)o; }
void find_lines(void) {}
bool line_ok(int l, short i0, short i1, short* line) { (void)l; (void)i0; (void)i1; (void)line; return false; }
void calc_normals(void) {}
int checkoffset(int offset) { return offset; }
int checkstr(const char* arg, const char* wort) { (void)arg; (void)wort; return 0; }
void zeige_daten(void) {}
