#pragma once
// Creation and release of the program's global objects. Both programs and the
// tests call this pair; nothing global is built by static initialisation.

// Creates the globals in dependency order: numeric constants, link receive
// buffer and port lists, tracking defaults, cable data, sweep stores, marker
// sets, TDR, measurement system, display, graph X buffer; then the
// measured-data buffers (zero-filled); the shared dialogs (Dmodul1); last
// the edition's own objects
// (Edition::CreateEditionObjects).
void CreateGlobals();

// Frees what CreateGlobals made, in reverse order. Safe to call twice.
void FreeGlobals();

// The exit procedure's part of FreeGlobals: the measurement system, the
// display and the TDR object when they exist, then the measured-data
// buffers. Safe to call twice.
void FreeGlobalObjects();
