// The library's counted start-up and shut-down sequence, and the small
// optional system interfaces that sit beside it.
#pragma once

// First call initialises every unit of the library in order; later calls only
// count. The matching last StaticFinalization shuts everything down again.
void StaticInitialization();
void StaticFinalization();
