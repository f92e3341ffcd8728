// The nodes of a tree in the order writers list them.
#pragma once

#include <vector>

class VykNode;

// The nodes below root, root included, each before its children and the
// children in their order; empty for no root. Walked with a list of its own,
// so a chain of any depth does not exhaust the thread's stack.
std::vector<VykNode*> VykNodesInTreeOrder(VykNode* root);
