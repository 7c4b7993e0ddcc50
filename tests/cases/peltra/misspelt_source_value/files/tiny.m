old map
