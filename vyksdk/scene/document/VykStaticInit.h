// The process's start-up steps, which need no manager: the registration of
// the animation channel types and the seeding of the random generator. They
// run before main and again on first use of the channel-type registry (later
// calls do nothing), so a manager made by a program's own static initialiser
// finds them whatever the order of initialisation; the exit step resets the
// channel types to the plain kind.
#pragma once

// Runs the start-up steps once (later calls do nothing); start-up calls it
// before main.
void VykRunStaticInit();
// True once the start-up steps ran.
bool VykStaticInitDone();
