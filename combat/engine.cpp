// Placeholder until this subsystem is built.
#include "engine.h"
#include "variablen.h"

void start_engine_outline(short u) { (void)u; }
void proceed_engine_outline(short u) { (void)u; }
void draw_engine_outline(short u, bool c) { (void)u; (void)c; }
