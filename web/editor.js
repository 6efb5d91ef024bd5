// The editor (first version follows).
