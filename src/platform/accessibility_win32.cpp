#include "platform/accessibility.h"

void access_start(const NativeWindow&) {}
bool access_listening() { return false; }
void access_show(AccessView) {}
void access_stop() {}
