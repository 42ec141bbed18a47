#pragma once
// Shared state of the device manager.
