// One launcher at a time, where the system offers no way to find another
// (a POSIX build without X11): every start is the launcher.

#include "platform/instance.h"

bool instance_claim()
{
    return true;
}

void instance_attach(const NativeWindow&) {}

void instance_serve() {}

bool instance_waiting()
{
    return false;
}

void instance_release() {}
