#pragma once

// SIGINT, SIGTERM and SIGHUP only raise a flag, which the render loops check between blocks: they
// then stop, their temporary files are removed as they unwind, and the process exits as a shell
// expects of one the signal ended (128 + its number).
void catchInterrupts();

// The signal that asked the process to stop, or 0.
int interruption();
