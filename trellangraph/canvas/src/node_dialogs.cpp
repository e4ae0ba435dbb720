#include "trellangraph/my_node.h"

void MyNode::show_settings() {}
void MyNode::show_ping_dialog() {}
void MyNode::show_search_dialog() {}
