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
//
// deaf(), when given, tells of an owner that it accepts a connection from
// another object's property to its own unless the two are connected
// already, and does nothing on any phase of such a connection. When it says so of the
// owners of from and of to, and every source moved is a holder's point that
// lists from once and to not at all, owned by an object accepting every
// request unasked: only each source's owner is told (of its disconnection
// and connection, the phases after each change, in the same order), and
// from loses the moved entries together once they are all connected to to.
void VykMoveSourceConnections(const VykProperty& from, const VykProperty& to,
                              bool (*moves)(const VykObject* owner, void* context), void* context,
                              bool (*deaf)(const VykObject* owner) = nullptr);
