/* Defines a single integer constant, 3, for the code that includes it. */
#define TINY_LEVEL 3
