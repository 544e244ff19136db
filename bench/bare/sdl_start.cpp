// The baseline of a cold start: a program that only starts SDL (events and timers, as a headless
// run does) and leaves. It links SDL2 and nothing of the game.
#include <SDL.h>

int main(int, char**) {
    if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) return 1;
    SDL_Quit();
    return 0;
}
