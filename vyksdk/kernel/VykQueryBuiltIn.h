// Whether a connection point may test a query without running caller code.
#pragma once

class VykQuery;

// True when evaluating the query never asks a query of the caller's own
// (through IsValid): built-in kinds all the way down. Such a query cannot
// look at or change the points while it is being tested.
bool VykIsBuiltInThroughout(const VykQuery* query);
