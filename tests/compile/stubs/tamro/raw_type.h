// Minimal stand-in for the runtime's raw-value header: generated code includes it and names nothing in it.
#pragma once
