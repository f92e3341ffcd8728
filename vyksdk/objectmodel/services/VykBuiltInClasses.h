// The SDK's built-in classes: registered by the first manager and removed by
// the last (through VykKernelHooks), and named by VykClassRegistration's
// GetBuiltInCount and GetBuiltInName.
#pragma once

class VykManager;

// Registers every built-in class not registered yet into the process-wide
// registry, and enters each into the manager's file-type map.
void VykRegisterBuiltInClasses(VykManager& manager);
// Removes every class from the registry and the manager's file-type map, frees
// the records and makes the built-in identifiers null again.
void VykUnregisterBuiltInClasses(VykManager& manager);
