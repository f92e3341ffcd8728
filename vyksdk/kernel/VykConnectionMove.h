// Moving the source connections of one property to another in one pass per
// connection, as a disconnection from the one followed by a connection to
// the other would move them, without looking each one up again.
#pragma once

class VykObject;
class VykProperty;

// Moves every source connection of from whose source's owner moves() picks
// to to: the sources follow to's own, in from's order, and each lists to at
// the place where it listed from among its destinations. The owners of each
// connection are told the phases that from.DisconnectSrc followed by
// to.ConnectSrc would tell them, in that order; a refused disconnection still
// connects to to, and a refused connection leaves the source disconnected,
// as those two calls would.
void VykMoveSourceConnections(const VykProperty& from, const VykProperty& to,
                              bool (*moves)(const VykObject* owner, void* context), void* context);
