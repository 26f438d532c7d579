// Wake-up of the main loop: the receive threads, the link's callbacks and the window post
// the semaphore that app_tick waits on, so the loop runs at once instead of at its next tick.
#pragma once

#include "platform/linux/posix/plat.h"

// Created by app_core_init; nullptr before.
extern plat_sem_t app_wake_sem;

void app_wake();
