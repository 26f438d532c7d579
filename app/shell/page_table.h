// The page registry's table: the descriptors of the program's pages, known only here and
// registered once at start.
#pragma once

#include <span>

#include "app/ui/page.h"

// The descriptors of the program's pages.
std::span<const page_desc_t *const> page_table();
// Registers the descriptors of the pages that are part of the program (the registry is
// emptied first). Called once at start before any page is shown.
void page_registry_init();
