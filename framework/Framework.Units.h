#pragma once
// The framework's start-up and shut-down, in one explicit sequence.
//
// Every framework unit with start-up registrations or program-wide singletons offers an
// Initialize<Unit>/Finalize<Unit> pair; this unit calls them in dependency order (never through static
// constructors, whose order across files is unspecified) and finalises in reverse.

// Runs each unit's initialisation, lower units first. Calling it again while initialised does nothing.
// When one raises, the units already initialised are finalised again and the exception goes on.
void InitializeFrameworkUnits();

// Runs the finalisations of the initialised units in reverse order; releases what they made.
void FinalizeFrameworkUnits();

// Whether InitializeFrameworkUnits has run and FinalizeFrameworkUnits not yet.
bool FrameworkUnitsInitialized();
