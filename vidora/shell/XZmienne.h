#pragma once
// Shared state of the viewer.
