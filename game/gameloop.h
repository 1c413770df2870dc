// Start-up of the screen, the millisecond clock and the main loop.
#ifndef GAMELOOP_H
#define GAMELOOP_H

void init_gfx(void);
void the_timer(void);
void game_loop(void);
// One pass of the main loop; false when the game is to end after it: two
// seconds after the ship reached the station's centre (ending.h).
bool game_pass(void);
// The part of a pass between the player's input and the frame: shots,
// explosions, units and their parts move, the lists, headings and the lead
// point are brought up to date.
void proceed_world(void);
// The frame time of the previous pass and, every 15th pass, the frame rate.
void measure_time(void);
// Allegro unloads its modules (the ALSA sound driver among them) and the GL
// driver at exit, before a leak checker looks; what those libraries keep for
// the whole run then has no library name and no suppression can match it,
// and matching hundreds of nameless records makes the exit take a minute.
// Keeps every library loaded now mapped until the process ends; called
// before every allegro_exit, and with atexit right after allegro_init so that
// it also runs before the exit handler Allegro installs.
void pin_loaded_libraries(void);

#endif
