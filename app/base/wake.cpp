// Wake-up of the main loop.
#include "app/base/wake.h"

plat_sem_t app_wake_sem = nullptr;

void app_wake()
{
    plat_sem_post(app_wake_sem);
}
