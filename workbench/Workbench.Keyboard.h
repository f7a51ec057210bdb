#pragma once
// The framework's synthetic key presses (SendTab, IsAltDown) on the window layer's keyboard.

// Installs the keyboard for the rest of the run; RemoveSystemKeyboard takes it away again.
void InstallSystemKeyboard();
void RemoveSystemKeyboard();
