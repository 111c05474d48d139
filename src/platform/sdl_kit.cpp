// placeholder until the SDL kit lands
