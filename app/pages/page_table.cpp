// The program's pages, as the page registry learns them at start.
#include "app/ui/page.h"

std::span<const page_desc_t *const> page_table()
{
    return {};
}
