// The emulator's device side.
