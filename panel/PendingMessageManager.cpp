// Stands in for the panel processor's GetMessageManager until that exists,
// so that the shared library links. Weak: the panel's own definition
// replaces it. With no manager the entry points fail cleanly (initialize
// and finalize return 0, every message gets an empty reply).
#include "framework/ProcessMessageManager.h"

__attribute__((weak)) ProcessMessageManager* GetMessageManager()
{
    return nullptr;
}
